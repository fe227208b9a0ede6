function root = parse(file)
  % ROOT = tavex.parse(FILE) reads the model file FILE and returns its root object (a
  % tavex.KinovarXMLFile for a whole model), or [] when the file cannot be read or is not a
  % model document.
  if nargin ~= 1
    error("Octave:invalid-fun-call", "call tavex.parse(FILE)");
  end
  root = __tavex__("parse", file);
end
