// helmtool as a module of its own for the page (site/helmtool.js): its
// sources are built with their main renamed helmtool_main, as in the
// toolset module (web/CMakeLists.txt), and this main runs it.
int helmtool_main(int argc, char** argv);

int main(int argc, char** argv)
{
    return helmtool_main(argc, argv);
}
