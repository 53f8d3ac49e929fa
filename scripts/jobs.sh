# Sourced by the scripts that build or run the tests, never run: how many jobs they run at a time.
# VELMAR_JOBS sets it (a whole number, 1 or more); by default every core (nproc).
velmar_jobs=${VELMAR_JOBS:-$(nproc)}
case "$velmar_jobs" in
  ''|*[!0-9]*|0|0*)
    echo "VELMAR_JOBS must be a whole number of jobs, 1 or more (not '$velmar_jobs')" >&2
    exit 2 ;;
esac
