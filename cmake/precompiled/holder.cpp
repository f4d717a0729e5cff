// Compiles the precompiled headers of its kind; it holds no code of its own.
