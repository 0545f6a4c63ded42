// System calls of the programs built for node (-sNODERAWFS), where
// emscripten's own do not fit the host's file system.
mergeInto(LibraryManager.library, {
  // Opening and reading files other than regular ones as a native program
  // does: emscripten drops O_NONBLOCK, so that opening a named pipe waits
  // for a writer instead of returning for the program to refuse it, and
  // it reads and writes every file at an offset, which a pipe or a
  // terminal refuses (a picture read from /dev/stdin, a file written to
  // /dev/stdout). Only regular files and block devices are read and
  // written at the stream's offset, and only they and folders can be
  // seeked: reading a folder's names (readdir) keeps its place by seeking.
  //
  // emscripten's open also cuts every part of the path to 255 characters,
  // so that a name too long for the file system opens or makes another
  // file, the one of the name's first 255 characters; a save's temporary
  // file then went to a name without its random end. A part longer than
  // the host's 255 bytes is refused with ENAMETOOLONG, as the host does.
  helmet_host_files__deps: ['$FS', '$NODEFS', '$NODERAWFS', '$ERRNO_CODES'],
  helmet_host_files__postset: '_helmet_host_files();',
  helmet_host_files: function() {
    var flagsForNode = NODEFS.flagsForNode;
    NODEFS.flagsForNode = function(flags) {
      var nonblocking = flags & {{{ cDefine('O_NONBLOCK') }}};
      return flagsForNode(flags) | (nonblocking ? fs.constants.O_NONBLOCK : 0);
    };
    var open = FS.open;
    FS.open = function(path, flags, mode, suggestFD) {
      if (typeof path === 'string' && path.split('/').some(function(part) {
            return Buffer.byteLength(part) > 255;
          })) {
        throw new FS.ErrnoError(ERRNO_CODES.ENAMETOOLONG);
      }
      var stream = open.apply(this, arguments);
      if (stream.nfd !== undefined && !stream.stream_ops) {
        var stat = fs.fstatSync(stream.nfd);
        stream.seekable = stat.isFile() || stat.isBlockDevice() || stat.isDirectory();
      }
      return stream;
    };
    var llseek = FS.llseek;
    FS.llseek = function(stream, offset, whence) {
      if (!stream.seekable && !stream.stream_ops) {
        throw new FS.ErrnoError(ERRNO_CODES.ESPIPE);
      }
      return llseek.apply(this, arguments);
    };
  },

  // fsync: emscripten's own looks for the in-memory file system that a
  // file belongs to, which a file of the host's has not, and fails. Saves
  // and conversions sync their file and its folder before they report
  // success, so the host's descriptor is synced for real.
  fd_sync__deps: ['$SYSCALLS'],
  fd_sync: function(fd) {
    try {
      var stream = SYSCALLS.getStreamFromFD(fd);
      if (stream.nfd !== undefined) {
        require('fs').fsyncSync(stream.nfd);
      }
      return 0;
    } catch (e) {
      if (e.code === 'EBADF') return {{{ cDefine('EBADF') }}};
      if (typeof FS == 'undefined' || !(e instanceof FS.ErrnoError)) return {{{ cDefine('EIO') }}};
      return e.errno;
    }
  },
});
