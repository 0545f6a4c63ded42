// The editor's commands on the page: its key list and a toolbar of
// buttons, one a command, both made from commands.js, which the build
// writes from the editor's own table of commands (the one its F1 box and
// its key dispatch read), so that the page never lists a key the editor
// does not have or misses one it has.

// Quit would only end the editor; the page starts it again instead.
const NOT_ON_THE_TOOLBAR = new Set(['quit']);

// The commands and mouse actions: {commands, pointer}, or null when the
// build gave no commands.js.
export async function loadCommands() {
  try {
    const module = await import('./commands.js');
    return { commands: module.COMMANDS, pointer: module.POINTER_ACTIONS };
  } catch (error) {
    return null;
  }
}

// The toolbar's buttons for the commands into toolbar, before its other
// children: each a button named as the command, whose click gives the
// editor the command's key through sendKey(key). The keys are in each
// button's tooltip.
export function fillToolbar(toolbar, commands, sendKey) {
  const buttons = commands.filter((command) => !NOT_ON_THE_TOOLBAR.has(command.command)).map((command) => {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = command.name;
    button.dataset.command = command.command;
    button.title = command.keys.join(', ');
    button.addEventListener('click', () => sendKey(command.key));
    return button;
  });
  toolbar.prepend(...buttons);
}

// The key list: a table of every command's keys and name, then one of the
// mouse actions and what they do.
export function fillKeyList(list, commands, pointer) {
  const row = (cells, header) => {
    const tr = document.createElement('tr');
    for (const cell of cells) {
      const td = document.createElement(header ? 'th' : 'td');
      if (Array.isArray(cell)) {
        cell.forEach((key, index) => {
          if (index > 0) td.append(', ');
          const kbd = document.createElement('kbd');
          kbd.textContent = key;
          td.append(kbd);
        });
      } else {
        td.textContent = cell;
      }
      tr.append(td);
    }
    return tr;
  };
  const keys = document.createElement('table');
  keys.className = 'keys';
  keys.append(row(['Keys', 'Command'], true), ...commands.map((command) => row([command.keys, command.name])));
  const mouse = document.createElement('table');
  mouse.className = 'keys';
  mouse.append(row(['Mouse', 'What it does'], true),
               ...pointer.map((action) => row([action.name, action.help])));
  list.replaceChildren(keys, mouse);
}
