ostrel_bench(frame_bench SOURCES bench/frame_bench.cpp LIBS ostrel_app)
