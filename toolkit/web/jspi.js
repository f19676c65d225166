// The program for browsers that suspend WebAssembly themselves (JSPI). Its one wait, the
// page's next event, suspends the program's stack in the browser; main runs as a promise
// that the page awaits. So the program needs no Asyncify, which makes it smaller and quicker.
// The loader's waiting import keeps its body: it returns the promise to wait for.
var Asyncify = { handleAsync: (start) => start() };
Module.instantiateWasm = (imports, done) => {
  for (const module of Object.values(imports)) {
    for (const name in module) {
      const f = module[name];
      if (typeof f === "function" && f.name.startsWith("__asyncjs__")) {
        module[name] = new WebAssembly.Suspending(f);
      }
    }
  }
  return Module.toolkit.instantiate(imports, done);
};
// main as the loader names it among the exports (they are minified).
Module.runMain = () => {
  const name = /\["asm"\]\["(\w+)"\]/.exec(Module._main.toString());
  if (!name) throw new Error("main is not among the program's exports");
  return WebAssembly.promising(Module.asm[name[1]])(0, 0);
};
