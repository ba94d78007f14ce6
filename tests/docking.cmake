player_add_test(tst_docking tests/tst_docking.cpp LIBS platform_docking)
