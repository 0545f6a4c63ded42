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

// Sizes a canvas as the largest 4:3 box that fits its section's width and
// the window's height (room left for what lies above it, unless the window
// is low, and for the section's .under-canvas parts that lie below or
// beside it), in whole CSS pixels whose
// width and height are whole device pixels too where a width up to
// SEARCH_STEPS x 4 pixels smaller allows: SDL makes the drawing buffer the
// CSS size times the pixel ratio, which is then exactly the canvas's
// size on the screen, and the browser shows it pixel for pixel.
export function fitCanvas(canvas) {
  const box = canvas.parentElement;
  const ratio = window.devicePixelRatio || 1;
  const boxTop = box.offsetTop;
  const boxBottom = boxTop + box.offsetHeight;
  // What the section keeps with the canvas, its status line and toolbar:
  // below it, or beside it (on a low screen).
  const section = box.parentElement;
  let below = 0;
  let beside = 0;
  for (const part of section.querySelectorAll(':scope > .under-canvas')) {
    if (part.offsetTop >= boxBottom) below += part.offsetHeight;
    else beside += part.offsetWidth + 8;
  }
  const top = box.getBoundingClientRect().top + window.scrollY;
  const above = window.innerHeight < SHORT_SCREEN ? 0 : Math.min(top, window.innerHeight / 2);
  const across = beside > 0 ? section.clientWidth - beside : box.clientWidth;
  const room = Math.min(across, ((window.innerHeight - above - below - 8) * 4) / 3);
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
// The program reads where the button is at each pass of its loop, not
// each event: a move right behind the press would take the stroke's first
// cell away from it. The finger's moves wait this long after the press.
const FIRST_MOVE_MS = 30;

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
// finger is followed by its pointer events, which the browser sends for
// every move (it holds back the touch events of small ones, unless the
// first touch is taken from it, and then it does not pinch). The program
// never sees the touches themselves, nor the mouse events a browser makes
// up from a tap.
export function followTouches(box, pickColour) {
  // {id, x, y (where it is), downX, downY (where it touched), button,
  // started (the press is sent), moving (its moves are), timer}
  let finger = null;
  const down = new Set(); // the touch pointers down
  let gesture = false;    // more than one finger has been down since all were up
  const canvas = () => box.querySelector('canvas');
  const move = () => {
    if (!finger.moving) {
      clearTimeout(finger.timer);
      finger.moving = true;
    }
    sendMouse(canvas(), 'mousemove', finger.x, finger.y, finger.button);
  };
  const start = () => {
    clearTimeout(finger.timer);
    finger.started = true;
    sendMouse(canvas(), 'mousemove', finger.downX, finger.downY, finger.button);
    sendMouse(canvas(), 'mousedown', finger.downX, finger.downY, finger.button);
    const held = finger;
    finger.timer = setTimeout(() => {
      if (finger === held && !held.moving) move();
    }, FIRST_MOVE_MS);
  };
  const end = () => {
    if (finger && finger.started) {
      if (!finger.moving && (finger.x !== finger.downX || finger.y !== finger.downY)) move();
      sendMouse(canvas(), 'mouseup', finger.x, finger.y, finger.button);
    }
    if (finger) clearTimeout(finger.timer);
    finger = null;
  };
  const lift = (event) => {
    down.delete(event.pointerId);
    if (down.size === 0) gesture = false;
  };
  const own = (event) => event.pointerType === 'touch' && finger && event.pointerId === finger.id;
  box.addEventListener('pointerdown', (event) => {
    if (event.pointerType !== 'touch') return;
    down.add(event.pointerId);
    event.preventDefault(); // no mouse events made up from it
    if (gesture) return;
    if (down.size > 1) {
      end();
      gesture = true;
      return;
    }
    finger = {
      id: event.pointerId,
      x: event.clientX,
      y: event.clientY,
      downX: event.clientX,
      downY: event.clientY,
      button: pickColour() ? 2 : 0,
      started: false,
      moving: false,
      timer: setTimeout(() => {
        if (finger && !finger.started && !gesture) start();
      }, GESTURE_WAIT_MS),
    };
  });
  box.addEventListener('pointermove', (event) => {
    if (!own(event) || gesture) return;
    const far = Math.hypot(event.clientX - finger.downX, event.clientY - finger.downY) >= STROKE_MOVE_PX;
    finger.x = event.clientX;
    finger.y = event.clientY;
    if (finger.moving) move();
    else if (!finger.started && far) start();
  });
  box.addEventListener('pointerup', (event) => {
    if (event.pointerType !== 'touch') return;
    if (own(event) && !gesture) {
      if (!finger.started) start();
      end();
    }
    lift(event);
  });
  // The browser's own gesture took the pointer (a pinch).
  box.addEventListener('pointercancel', (event) => {
    if (event.pointerType !== 'touch') return;
    if (own(event)) end();
    lift(event);
  });
  // The touches themselves stay away from the program, which would make a
  // left button of the first finger of a pinch too; the browser keeps them
  // for its gestures. So do the mouse's entering and leaving the canvas
  // that the browser makes up from taps, elsewhere on the page too: the
  // program moves its pointer to where the mouse enters or leaves, and a
  // tap on a button of the toolbar would take it to the canvas's edge.
  for (const type of ['touchstart', 'touchmove', 'touchend', 'touchcancel']) {
    box.addEventListener(type, (event) => event.stopPropagation(), { capture: true });
  }
  for (const type of ['mouseenter', 'mouseleave']) {
    box.addEventListener(type, (event) => {
      if (event.sourceCapabilities && event.sourceCapabilities.firesTouchEvents) event.stopPropagation();
    }, { capture: true });
  }
}
