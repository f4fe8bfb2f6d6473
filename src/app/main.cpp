#include <cstdio>

int main() {
    std::puts("cattery");
    return 0;
}
