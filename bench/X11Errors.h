#pragma once

#include <dlfcn.h>

// A process that is no JUCE application meets Xlib's default error handler,
// which ends it on the first error; on a bare X server (no window manager)
// JUCE's window set-up causes one. Errors are let pass, as JUCE does for its
// own applications.
inline void tolerateX11Errors()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);

    if (auto* library = dlopen ("libX11.so.6", RTLD_LAZY))
        if (auto* setHandler = reinterpret_cast<SetHandler> (dlsym (library, "XSetErrorHandler")))
            setHandler ([] (void*, void*) { return 0; });
}
