function expect_error(code, message)
  % expect_error(CODE, MESSAGE) evaluates CODE in the caller's workspace and fails unless it
  % raises an error whose message is exactly MESSAGE.
  try
    evalin("caller", [code ";"]);
  catch err
    if ~strcmp(err.message, message)
      error("%s\n  raised: %s\n  wanted: %s", code, err.message, message);
    end
    return;
  end
  error("%s\n  raised no error; wanted: %s", code, message);
end
