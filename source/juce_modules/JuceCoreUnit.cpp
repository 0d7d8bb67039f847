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

    That fclose is the module's only one; here it closes a copy of the descriptor, so the
    destructor's close of the original is the single close of that number. The build
    checks that JUCE's destructor still reads as expected before using this file.
*/
#include <cstdio>

#if defined (__GLIBC__)
 #include <fcntl.h>

 namespace zevra_juce_core
 {
     int closeStreamOverACopyOfItsDescriptor (FILE* stream) noexcept;
 }

 #define fclose zevra_juce_core::closeStreamOverACopyOfItsDescriptor
 #include <juce_core/juce_core.cpp>
 #undef fclose

 int zevra_juce_core::closeStreamOverACopyOfItsDescriptor (FILE* stream) noexcept
 {
     const auto copy = ::fcntl (fileno (stream), F_DUPFD_CLOEXEC, 0);

     // Out of descriptors: the stream's small buffer is left behind rather than closing
     // a number its owner is about to close again.
     if (copy < 0)
         return EOF;

     stream->_fileno = copy;
     return std::fclose (stream);
 }
#else
 #include <juce_core/juce_core.cpp>
#endif
