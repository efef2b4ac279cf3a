/*
 * Hands the command line and standard streams to SaveTool::Run.
 */
#include <iostream>

#include "app/save_tool/save_tool.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return SaveTool::Run(args, std::cin, std::cout, std::cerr);
}
