function [root, why] = parse(file)
  % ROOT = tavex.parse(FILE) reads the model file FILE and returns its root object (a
  % tavex.KinovarXMLFile for a whole model), or [] when the file gives no model.
  % [ROOT, WHY] = tavex.parse(FILE) also gives the reason when ROOT is [] ("" otherwise).
  %
  % When there is no model, a warning with the identifier "tavex:parse" says why: no such
  % file, a file that cannot be opened, a folder, a device (never read: it could deliver
  % bytes without end), or, for a file that does not read as a model document, the first
  % error with its line and column. Turn it off with warning("off", "tavex:parse").
  if nargin ~= 1
    error("Octave:invalid-fun-call", "call tavex.parse(FILE)");
  end
  [root, why] = __tavex__("parse", file);
end
