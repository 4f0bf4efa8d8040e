// The host-services object: the desktop shell's when its bridge is in the
// page, else the browser's.
import { hasBridge } from './bridge';
import { desktopPlatform } from './desktop';
import type { Platform } from './types';
import { webPlatform } from './web';

export type { Platform } from './types';
export const platform: Platform = hasBridge() ? desktopPlatform : webPlatform;
