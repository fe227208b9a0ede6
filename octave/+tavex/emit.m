function emit(root, file, name, word, literal)
  % tavex.emit(ROOT, FILE) writes the object ROOT and everything below it to the model file
  % FILE, replacing it.
  % tavex.emit(ROOT, FILE, NAME, WORD, LITERAL) also writes the DOCTYPE line
  % <!DOCTYPE NAME WORD "LITERAL" >.
  % A file that cannot be written is an error, and leaves an existing FILE as it was.
  %
  % A joint side connected to an object that is not part of the written document (a frame
  % of a body no longer in the model, say) is written without its connection; a warning with
  % the identifier "tavex:emit" names each such side first. So is a side that tavex.parse read
  % unconnected because its connection in the file would close a cycle of ownership and
  % connections, for as long as it stays so. A text the file cannot hold as it is (a lone
  % double quote, or a backslash at its end: the writer adds a backslash, which reads back)
  % is written all the same, with a "tavex:emit" warning naming its path and both forms.
  %
  % The document holds no host-only values (tag, the handle objects); tavex.save_model keeps them.
  switch nargin
    case 2
      __tavex__("emit", root, file);
    case 5
      __tavex__("emit", root, file, name, word, literal);
    otherwise
      error("Octave:invalid-fun-call", ...
            "call tavex.emit(ROOT, FILE) or tavex.emit(ROOT, FILE, NAME, WORD, LITERAL)");
  end
end
