// A program that only carries a version resource (withver<N>.rc).
int main() { return 0; }
