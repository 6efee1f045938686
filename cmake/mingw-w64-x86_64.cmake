# Cross build for 64-bit Windows with Debian 12's mingw-w64 (g++-mingw-w64-x86-64-posix: the
# POSIX thread model, which std::thread and std::mutex need).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TSY_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TSY_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TSY_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TSY_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${TSY_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# The programs carry their C++ runtime, so that wine needs no DLL beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
