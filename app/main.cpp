// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "MyApplication.h"

int main(int argc, char** argv)
{
    return Tekmira::MyApplication::Main(argc, argv);
}
