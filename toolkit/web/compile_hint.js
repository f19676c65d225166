//# allFunctionsCalledOnLoad
// The first line asks V8 to compile this whole script as it downloads, off the page's own
// thread: the page calls most of it before the first window, and would otherwise compile
// each function as it is first called.
