function [obj, why] = load_model(file)
  % OBJ = tavex.load_model(FILE) reads a file written by tavex.save_model and gives back the object
  % saved, with the values its document does not hold; any other model document loads as
  % tavex.parse reads it. [] when the file gives no model, with the reason as for
  % tavex.parse ([OBJ, WHY] = tavex.load_model(FILE) gives it too). A saved value that cannot be
  % set again is passed over with a warning with the identifier "tavex:load".
  if nargin ~= 1
    error("Octave:invalid-fun-call", "call tavex.load_model(FILE)");
  end
  [obj, why] = __tavex__("load", file);
end
