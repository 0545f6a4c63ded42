// The programs' canvases on the page: their size at every pixel ratio and
// page zoom, and a finger on them as a mouse.

// --- size ---------------------------------------------------------------------

const NARROWEST = 240;      // CSS pixels: the least width a canvas is given
const SHORT_SCREEN = 560;   // CSS pixels: a window this low gives the canvas its whole height
const SEARCH_STEPS = 64;    // widths tried below the largest for whole device pixels

// Whether length CSS pixels are a whole number of device pixels. Browsers
// give ratios in single precision (0.9 as 0.89999998): near enough is
// whole.
const whole = (length, ratio) => Math.abs(length * ratio - Math.round(length * ratio)) < 1e-3;

// Sizes a canvas as the largest 4:3 box that fits its box's width and the
// window's height (room left for what lies above it, unless the window is
// low, and for the section's .under-canvas parts that lie below it), in
// whole CSS pixels whose
// width and height are whole device pixels too where a width up to
// SEARCH_STEPS x 4 pixels smaller allows: SDL makes the drawing buffer the
// CSS size times the pixel ratio, which is then exactly the canvas's
// size on the screen, and the browser shows it pixel for pixel.
export function fitCanvas(canvas) {
  const box = canvas.parentElement;
  const ratio = window.devicePixelRatio || 1;
  const boxTop = box.offsetTop;
  const boxBottom = boxTop + box.offsetHeight;
  let below = 0; // what the section keeps under the canvas: its status line and toolbar
  for (const sibling of box.parentElement.querySelectorAll(':scope > .under-canvas')) {
    if (sibling.offsetTop >= boxBottom) below += sibling.offsetHeight;
  }
  const top = box.getBoundingClientRect().top + window.scrollY;
  const above = window.innerHeight < SHORT_SCREEN ? 0 : Math.min(top, window.innerHeight / 2);
  const room = Math.min(box.clientWidth, ((window.innerHeight - above - below - 8) * 4) / 3);
  let width = Math.max(NARROWEST, 4 * Math.floor(room / 4));
  for (let tried = width, step = 0; tried >= NARROWEST && step < SEARCH_STEPS; tried -= 4, ++step) {
    if (whole(tried, ratio) && whole((tried * 3) / 4, ratio)) {
      width = tried;
      break;
    }
  }
  canvas.style.width = `${width}px`;
  canvas.style.height = `${(width * 3) / 4}px`;
  // The canvas's corner on a whole device pixel too: where the text above
  // it ends between two, the browser would show the canvas shifted by part
  // of a pixel, some of its rows and columns twice or not at all.
  canvas.style.margin = '0';
  const corner = canvas.getBoundingClientRect();
  const shift = (at) => (Math.ceil(at * ratio - 1e-6) - at * ratio) / ratio;
  canvas.style.marginLeft = `${shift(corner.left + window.scrollX)}px`;
  canvas.style.marginTop = `${shift(corner.top + window.scrollY)}px`;
}

// Calls changed each time the pixel ratio changes: page zoom, or the
// window moved to another screen (the browser sends a resize only for the
// first).
export function watchPixelRatio(changed) {
  const arm = () => {
    const query = window.matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`);
    query.addEventListener('change', () => {
      changed();
      arm();
    }, { once: true });
  };
  arm();
}

// --- a finger as the mouse ---------------------------------------------------------

const GESTURE_WAIT_MS = 80; // a second finger within this starts a gesture, not a stroke
const STROKE_MOVE_PX = 6;   // a finger that moves this far starts its stroke at once

function sendMouse(canvas, type, x, y, button) {
  const buttons = type === 'mouseup' ? 0 : button === 2 ? 2 : 1;
  canvas.dispatchEvent(new MouseEvent(type, {
    bubbles: true,
    cancelable: true,
    view: window,
    clientX: x,
    clientY: y,
    screenX: x,
    screenY: y,
    button,
    buttons,
  }));
}

// Turns touches on the canvas in box into the mouse events the program
// reads: one finger is a button held where it touches and moved with it,
// the left one, or the right one while pickColour() says so. Two fingers
// are the browser's (a pinch zooms the page) and paint nothing: a finger's
// stroke starts only once it has moved or GESTURE_WAIT_MS have passed
// without a second one, and a second finger ends a stroke begun. The
// program never sees the touches themselves, nor the mouse events a
// browser makes up from a tap.
export function followTouches(box, pickColour) {
  let finger = null;     // {id, x, y, button, started, timer}
  let gesture = false;   // more than one finger has been down since all were up
  const canvas = () => box.querySelector('canvas');
  const start = () => {
    clearTimeout(finger.timer);
    finger.started = true;
    sendMouse(canvas(), 'mousemove', finger.x, finger.y, finger.button);
    sendMouse(canvas(), 'mousedown', finger.x, finger.y, finger.button);
  };
  const end = () => {
    if (finger && finger.started) sendMouse(canvas(), 'mouseup', finger.x, finger.y, finger.button);
    if (finger) clearTimeout(finger.timer);
    finger = null;
  };
  const own = (event) => finger && [...event.changedTouches].find((touch) => touch.identifier === finger.id);
  const options = { capture: true, passive: false };
  box.addEventListener('touchstart', (event) => {
    event.stopPropagation();
    if (gesture) return;
    if (event.touches.length > 1) {
      end();
      gesture = true;
      return;
    }
    const touch = event.changedTouches[0];
    finger = {
      id: touch.identifier,
      x: touch.clientX,
      y: touch.clientY,
      button: pickColour() ? 2 : 0,
      started: false,
      timer: setTimeout(() => {
        if (finger && !finger.started && !gesture) start();
      }, GESTURE_WAIT_MS),
    };
  }, options);
  box.addEventListener('touchmove', (event) => {
    event.stopPropagation();
    const touch = own(event);
    if (gesture || !touch) return;
    event.preventDefault();
    const far = Math.hypot(touch.clientX - finger.x, touch.clientY - finger.y) >= STROKE_MOVE_PX;
    finger.x = touch.clientX;
    finger.y = touch.clientY;
    if (finger.started) sendMouse(canvas(), 'mousemove', finger.x, finger.y, finger.button);
    else if (far) start();
  }, options);
  box.addEventListener('touchend', (event) => {
    event.stopPropagation();
    if (gesture) {
      if (event.touches.length === 0) gesture = false;
      return;
    }
    if (!own(event)) return;
    event.preventDefault(); // no mouse events made up from the tap
    if (!finger.started) start();
    end();
  }, options);
  box.addEventListener('touchcancel', (event) => {
    event.stopPropagation();
    end();
    if (event.touches.length === 0) gesture = false;
  }, options);
}
