// The precompiled headers of the test programs are made beside this file; it holds no code.
