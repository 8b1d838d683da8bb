#include <cstdio>

int main() {
  std::puts("wildfront: the game loop is not built yet");
  return 1;
}
