# Sourced by the scripts: how many builds and tests run at once. QV_JOBS when set, else the
# processors this process may run on.
jobs=${QV_JOBS:-$(nproc)}
