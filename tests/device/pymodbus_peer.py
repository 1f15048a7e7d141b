#!/usr/bin/python3
"""A Modbus RTU slave from pymodbus on a pseudo-terminal, for the link's tests.

pymodbus opens the slave end of one pseudo-terminal; a second one is bridged to
it, and its slave path (printed on stdout) is what the link opens. Runs until
stdin is closed.
"""
import asyncio
import logging
import os
import struct
import sys
import tty

from pymodbus.datastore import (ModbusSequentialDataBlock, ModbusServerContext,
                                ModbusSlaveContext)
from pymodbus.framer.rtu_framer import ModbusRtuFramer
from pymodbus.server import StartAsyncSerialServer


def registers():
    regs = [0] * 100
    regs[2:4] = struct.unpack(">HH", struct.pack(">f", 12.5))
    regs[4:6] = struct.unpack(">HH", struct.pack(">f", 21.5))
    regs[20] = 0x0102
    regs[22:24] = struct.unpack(">HH", struct.pack(">i", 123456))
    regs[24] = 7
    return regs


def bridge(loop, a, b):
    def copy(src, dst):
        try:
            data = os.read(src, 4096)
        except OSError:
            return
        if data:
            os.write(dst, data)

    loop.add_reader(a, copy, a, b)
    loop.add_reader(b, copy, b, a)


async def main():
    logging.disable(logging.CRITICAL)
    server_master, server_slave = os.openpty()
    link_master, link_slave = os.openpty()
    for fd in (server_master, server_slave, link_master, link_slave):
        tty.setraw(fd)
    # Held open so that the bridge never sees a hang-up while the link is closed.
    server_path = os.ttyname(server_slave)
    link_path = os.ttyname(link_slave)

    block = ModbusSequentialDataBlock(0, registers())
    slave = ModbusSlaveContext(hr=block, zero_mode=True)
    context = ModbusServerContext(slaves=slave, single=True)
    server = await StartAsyncSerialServer(
        context=context, framer=ModbusRtuFramer, port=server_path, baudrate=9600,
        bytesize=8, parity="N", stopbits=1, broadcast_enable=False, defer_start=True)
    await server.start()

    loop = asyncio.get_running_loop()
    bridge(loop, server_master, link_master)
    done = loop.create_future()

    def on_stdin():
        if not os.read(sys.stdin.fileno(), 256) and not done.done():
            done.set_result(None)

    loop.add_reader(sys.stdin.fileno(), on_stdin)
    print(link_path, flush=True)
    await done
    await server.shutdown()


if __name__ == "__main__":
    asyncio.run(main())
