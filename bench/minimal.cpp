// The least C++ program, built and linked as the door is: it writes one line with iostream and
// ends. bench/ratios.py measures the door's start-up and peak memory against it.
#include <iostream>

int main() {
  std::cout << "Corvanta Reels" << std::endl;
}
