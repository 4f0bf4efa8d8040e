// The refresh token, kept only in the platform's secure storage (the system
// keyring in the desktop shell). Failures reach the caller: a sign-in, refresh
// or sign-out that cannot keep its token has failed.
import { platform } from '../platform';

export const REFRESH_TOKEN_KEY = 'quirpad.refreshToken';

export const tokenStore = {
  read: (): Promise<string | null> => platform.secureStorage.get(REFRESH_TOKEN_KEY),
  // Writing no token is a removal.
  write: (token: string | null | undefined): Promise<void> =>
    token ? platform.secureStorage.set(REFRESH_TOKEN_KEY, token) : platform.secureStorage.remove(REFRESH_TOKEN_KEY),
  remove: (): Promise<void> => platform.secureStorage.remove(REFRESH_TOKEN_KEY),
};
