// A file the format check must name: its braces and spaces are not as .clang-format lays them out.
int   sum(int a,int b){return a+b;}
