// game/main.cpp — vexlo's entry (placeholder until the door's command line is in place).
int main() { return 0; }
