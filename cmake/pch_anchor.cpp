// The one source of `tsy_pch` (cmake/TessarynPch.cmake): CMake makes a target's precompiled
// header for its sources, so the target that only makes the header needs one.
