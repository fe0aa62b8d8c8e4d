// Nothing of its own: this program makes the precompiled headers that the test programs which see
// the toolkit share (tests/CMakeLists.txt). Its main is the tests' shared one.
