function save_model(obj, file, how)
  % tavex.save_model(OBJ, FILE) writes the object OBJ and everything it owns to FILE so that
  % tavex.load_model(FILE) gives it back whole: the model document, as tavex.emit writes it, with
  % the values the document does not hold (the host-only properties, such as every object's
  % tag and the handle objects' values, and reals beyond the document's six digits) in
  % comment lines after its first line. The tavex tool and the module read the file as the
  % plain document. An existing FILE is replaced only once the new text is complete, keeping
  % its owner, mode, extended attributes and links, and no temporary file is left behind
  % whatever interrupts the save. A FILE that is read-only or has other names (hard links)
  % is refused, as tavex.emit refuses it; tavex.save_model(OBJ, FILE, "force") replaces it.
  % A joint side that tavex.parse read unconnected (its connection would close a cycle) is
  % saved so, with a "tavex:save" warning naming it; texts the document cannot hold as they
  % are keep their own comment lines, and load_model gives them back.
  %
  % Octave's own save cannot keep tavex objects (Octave 7 writes classdef objects without
  % their contents, and load cannot make them again); save them with tavex.save_model.
  %
  % References to objects outside OBJ (a joint side connected elsewhere) cannot be kept: a
  % warning with the identifier "tavex:save" names each.
  if nargin < 2 || nargin > 3 || (nargin == 3 && !strcmp(how, "force"))
    error("Octave:invalid-fun-call", "call tavex.save_model(OBJ, FILE) or tavex.save_model(OBJ, FILE, \"force\")");
  end
  __tavex__("save", obj, file, nargin == 3);
end
