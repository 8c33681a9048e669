# The find form offscreen: one typed character through a module's find panel to a repainted
# grid, beside the same grid repainted after a plain scroll over a computed model.
if(TARGET qvform_window)
  find_package(Qt6 6.2 REQUIRED COMPONENTS Widgets Test)
  list(APPEND QV_BENCH_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/FormBench.cpp)
  list(APPEND QV_BENCH_LIBS qvform_window QuorvelAdo7 QuorvelClient7 QuorvelIB7 ado clientdata interbase
    Qt6::Test)
endif()
