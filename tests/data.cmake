player_add_test(tst_memdata tests/tst_memdata.cpp LIBS platform_data)
player_add_test(tst_dbgrid tests/tst_dbgrid.cpp LIBS platform_data)
player_add_test(tst_shelltree tests/tst_shelltree.cpp LIBS platform_data)
player_add_test(tst_filesearch tests/tst_filesearch.cpp LIBS platform_data)
