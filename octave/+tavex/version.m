function v = version()
  % V = tavex.version() gives the version of the tavex front end, "MAJOR.MINOR.PATCH", the
  % same as tavex --version and Python's tavex.__version__ name: all are the project's.
  v = __tavex__("version");
end
