"""Reaching the cluster of --scheduler: within Dask's connect timeout
(distributed.comm.timeouts.connect, 30 s unless configured) the scheduler
must answer and have a worker, else the job stops with one line saying
which was missing."""
from typing import Any, Tuple


def connect(address: str) -> Tuple[Any, int]:
    """(client, workers) of the scheduler at address, once it has at least
    one worker. Raises OSError with the reason otherwise."""
    import dask
    from dask.utils import parse_timedelta
    from distributed import Client

    timeout = dask.config.get("distributed.comm.timeouts.connect")
    seconds = parse_timedelta(timeout)
    try:
        client = Client(address, timeout=timeout)
    except (OSError, TimeoutError, ValueError) as error:
        raise OSError(f"no scheduler answers at {address} within {seconds:g} s "
                      f"({error})") from None
    try:
        client.wait_for_workers(1, timeout=seconds)
    except (OSError, TimeoutError):
        client.close()
        raise OSError(f"the scheduler at {address} has no workers after {seconds:g} s") \
            from None
    return client, len(client.scheduler_info()["workers"])
