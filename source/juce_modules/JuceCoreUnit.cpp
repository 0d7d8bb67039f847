/*  JUCE's juce_core module, compiled in place of the module's own unit file so that a
    child process's pipe is closed once.

    JUCE 7.0.5's ChildProcess, once it has read a child's output, closes that pipe twice
    when it is destroyed: fclose on the stream it opened over the pipe's descriptor, then
    close on the descriptor itself. Between the two, another thread can open a file and
    be given the same number, and the second close then closes that thread's file. In a
    plug-in this runs on the plug-in's own message thread, whenever JUCE asks gsettings
    for the desktop's theme or scale (the first X event that creates the Desktop does),
    while the host is busy on its own threads: a host loading a second plug-in had the
    library it was opening closed under it.

    That fclose is the module's only one (the build counts them before using this file).
    Here it frees the stream without touching the descriptor, so the destructor's close
    is the single close of that number. The destructor skips that close for descriptor 0
    ("if (pipeHandle != 0)"), which the pipe is given in a host started with stdin
    closed: there the stream's own close is the only one, and it stays.
*/
#include <cstdio>

#if defined (__GLIBC__)
 namespace zevra_juce_core
 {
     int closeStreamLeavingItsDescriptor (FILE* stream) noexcept;
 }

 #define fclose zevra_juce_core::closeStreamLeavingItsDescriptor
 #include <juce_core/juce_core.cpp>
 #undef fclose

 int zevra_juce_core::closeStreamLeavingItsDescriptor (FILE* stream) noexcept
 {
     if (fileno (stream) == 0)
         return std::fclose (stream);

     // A stream that names no descriptor is taken off glibc's list of open streams and
     // freed with its buffer, and no descriptor is flushed, sought, closed or copied:
     // nothing here can fail for want of a free descriptor, and nothing is left naming
     // the number its owner is about to close. fclose reports such a stream as not
     // open; the stream is gone all the same, which is all the caller asked for.
     stream->_fileno = -1;
     std::fclose (stream);
     return 0;
 }
#else
 #include <juce_core/juce_core.cpp>
#endif
