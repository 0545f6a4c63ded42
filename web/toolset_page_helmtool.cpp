// helmtool in the page's link of the toolset module: not there. The page
// runs helmtool from a module of its own (site/helmtool.js), fetched when a
// PNG sheet is first asked for, so that the editor's first screen waits for
// none of its code, libpng and zlib (web/CMakeLists.txt).
#include <cstdio>

int helmtool_main(int /*argc*/, char** /*argv*/)
{
    std::fputs("helmtool: not in this module; the page runs helmtool from helmtool.js\n", stderr);
    return 127;
}
