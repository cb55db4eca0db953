// lettergen/main.cpp — vexldat's entry (placeholder until the generator is in place).
int main() { return 0; }
