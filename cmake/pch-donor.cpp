// Compiles nothing of its own: the target exists to compile the precompiled
// Qt headers once (cmake/VelmoraPrecompiledHeaders.cmake).
