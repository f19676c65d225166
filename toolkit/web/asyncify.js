// The program for every browser with WebAssembly: its one wait goes through Asyncify, which
// sets the program's stack aside and back; main's promise holds its end.
Module.runMain = () => Module.ccall("main", "number", ["number", "number"], [0, 0], { async: true });
Module.instantiateWasm = (imports, done) => Module.toolkit.instantiate(imports, done);
