% The module named by TAVEX_MODULE is the one loaded; one that is not there is an error,
% raised again on the next call rather than remembered as a broken state.
chosen = getenv("TAVEX_MODULE");
assert(!isempty(chosen), "run with TAVEX_MODULE set");
if exist(chosen, "file")
  assert(__tavex__("module"), chosen);
  assert(class(tavex.Body()), "tavex.Body");
else
  wanted = sprintf("cannot load the tavex module ('%s': ", chosen);
  for attempt = {'tavex.parse("x.xml")', "tavex.Body()"}
    try
      eval(attempt{1});
      error("%s did not fail", attempt{1});
    catch err
      assert(strncmp(err.message, wanted, numel(wanted)), "unexpected: %s", err.message);
      assert(err.identifier, "tavex:error");
    end
  end
end
