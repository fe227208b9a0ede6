// Nothing to run: the program exists so that one layer is linked whole with only the
// libraries it declares, and the link fails when the layer calls into one it does not.
int main() {
  return 0;
}
