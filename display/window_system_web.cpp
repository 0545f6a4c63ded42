// The window system of the WebAssembly build: in a browser, the page's
// canvas through SDL's emscripten video driver; under node there is no
// screen (SDL's emscripten driver would fail on the missing browser
// objects), so HELMET_SCRIPT runs are the only graphical runs there.
//
// In a browser the canvas takes the screen's own pixel density: SDL sizes
// its drawing buffer at the canvas's CSS size times the pixel ratio, the
// picture rule (whole-number scale, then smooth) then works on the
// screen's pixels, and the browser does not stretch the canvas again. The
// picture goes onto the canvas from here (own_canvas): SDL's window
// surface has the CSS size only, and would fill the buffer's top-left
// corner alone at any ratio but 1. The page shows what the programs write
// to standard error under the canvas: no failure box.
#include <emscripten.h>

#include <cstdio>

#include "display/window_driver.h"
#include "display/window_system.h"

namespace display_detail {

namespace {

// The bodies are JavaScript, which clang-format would take for C++.
// clang-format off
EM_JS(int, has_document, (), { return typeof document != 'undefined' ? 1 : 0; });

// The canvas's drawing buffer made exactly the device pixels its box
// covers: SDL makes it the CSS size times the pixel ratio cut to whole
// pixels, which a ratio such as 0.9 (as a browser gives it, 0.89999998)
// makes one short, and the browser would then stretch the canvas.
EM_JS(void, size_canvas, (), {
    var canvas = Module['canvas'];
    if (!canvas) return;
    var box = canvas.getBoundingClientRect();
    var ratio = window.devicePixelRatio || 1;
    var width = Math.round(box.width * ratio);
    var height = Math.round(box.height * ratio);
    if (width > 0 && height > 0 && (canvas.width !== width || canvas.height !== height)) {
        canvas.width = width;
        canvas.height = height;
    }
});

EM_JS(int, canvas_width, (), {
    var canvas = Module['canvas'];
    return canvas ? canvas.width : 0;
});

EM_JS(int, canvas_height, (), {
    var canvas = Module['canvas'];
    return canvas ? canvas.height : 0;
});

// The pixels are read in place from the program's memory; putImageData
// copies them. A canvas resized since the picture was made is left alone:
// its resize brings a new picture.
EM_JS(void, put_on_canvas, (const void* pixels, int width, int height, int x, int y, int w, int h), {
    var canvas = Module['canvas'];
    if (!canvas || canvas.width !== width || canvas.height !== height) return;
    if (!Module['canvasContext'] || Module['canvasContext'].canvas !== canvas) {
        Module['canvasContext'] = canvas.getContext('2d', {alpha: false});
    }
    var context = Module['canvasContext'];
    if (!context) return;
    var bytes = new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4);
    context.putImageData(new ImageData(bytes, width, height), 0, 0, x, y, w, h);
});
// clang-format on

}  // namespace

WindowSystem find_window_system()
{
    WindowSystem system;
    if (has_document() == 0) {
        std::snprintf(system.reason.data(), system.reason.size(),
                      "node has no screen; the web page runs the programs in a browser");
        return system;
    }
    system.reachable = true;
    system.high_density = true;
    system.own_canvas = true;
    std::snprintf(system.video_drivers.data(), system.video_drivers.size(), "emscripten");
    return system;
}

void canvas_size(int* width, int* height)
{
    size_canvas();
    *width = canvas_width();
    *height = canvas_height();
}

void show_on_canvas(const std::uint8_t* pixels, int width, int height, int x, int y, int w, int h)
{
    put_on_canvas(pixels, width, height, x, y, w, h);
    // The browser shows the canvas once the program gives it its turn, as
    // SDL's own window surface does after each update.
    emscripten_sleep(0);
}

}  // namespace display_detail

// The web page's buttons give their keys here (site/page.js); the codes are
// window_type_key's.
extern "C" EMSCRIPTEN_KEEPALIVE void page_key(int code)
{
    display_detail::window_type_key(code);
}
