#include "shell/program.h"

int main(int argc, char** argv) {
    return halvorn::RunProgram(argc, argv);
}
