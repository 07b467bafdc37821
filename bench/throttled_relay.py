#!/usr/bin/env python3
"""A relay on 127.0.0.1 that forwards TCP connections to a server's port at a
limited rate in each direction, like a slow link.

    throttled_relay.py SERVER_PORT BYTES_PER_SECOND

Prints the port it listens on as its first line, then runs until ended.
"""
import asyncio
import sys
import time


async def pump(reader, writer, rate):
    # Sends at most `rate` bytes per second, in slices of a tenth of a second.
    slice_bytes = max(1, rate // 10)
    try:
        while True:
            started = time.monotonic()
            data = await reader.read(slice_bytes)
            if not data:
                break
            writer.write(data)
            await writer.drain()
            spent = time.monotonic() - started
            wait = len(data) / rate - spent
            if wait > 0:
                await asyncio.sleep(wait)
    except (ConnectionError, OSError):
        pass
    finally:
        writer.close()


async def main():
    server_port = int(sys.argv[1])
    rate = int(sys.argv[2])

    async def relay(client_reader, client_writer):
        server_reader, server_writer = await asyncio.open_connection("127.0.0.1", server_port)
        await asyncio.gather(pump(client_reader, server_writer, rate), pump(server_reader, client_writer, rate))

    server = await asyncio.start_server(relay, "127.0.0.1", 0)
    print(server.sockets[0].getsockname()[1], flush=True)
    async with server:
        await server.serve_forever()


asyncio.run(main())
