#include "MyApplication.h"

int main(int argc, char** argv)
{
    return Tekmira::MyApplication::Main(argc, argv);
}
