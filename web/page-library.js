// What the programs built for the web page (site/NAME.js) do differently
// from emscripten's defaults.
mergeInto(LibraryManager.library, {
  // The window title goes to the page, which tells from the editor's
  // leading '*' that there are unsaved changes and names the tab itself.
  emscripten_set_window_title__sig: 'vi',
  emscripten_set_window_title: function(title) {
    var text = UTF8ToString(title);
    if (Module['onTitle']) {
      Module['onTitle'](text);
    } else {
      document.title = text;
    }
  },
});
