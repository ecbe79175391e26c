// Nothing to run: ostrel_sim_link_check exists for its link (see CMakeLists.txt).
int main() { return 0; }
