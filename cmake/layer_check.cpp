// An empty program: the build links one layer of the calculator into it
// whole, with only the layers beneath it, so that a call from a layer into
// one above it shows as an undefined symbol.
int main() { return 0; }
