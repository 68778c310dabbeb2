#include <cstdio>

int main()
{
    std::fputs("mosaikor-cli: noch nicht gebaut\n", stderr);
    return 1;
}
